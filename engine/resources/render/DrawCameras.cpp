/*
 * Draws every running camera whose target screen matches, in list order. For each camera it binds
 * the camera's render target if it has one, applies the projection, viewport, scissor and optional
 * clear, and builds a view matrix from the inverse of the node's world transform. It then issues
 * one glDrawArrays call per non-empty batch with that batch's blend, texture, sampler and
 * uniforms. Afterwards it restores the previous render target or the default framebuffer.
 */
#include "base/AffineMatrix.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/PixelFormat.h"
#include "engine/resources/render/RenderTarget.h"
#include "engine/resources/render/Renderer.h"
#include "engine/resources/render/VertexLayout.h"
#include "engine/scene/CameraComponent.h"

#include <cstring>

namespace dwen::gfx {

namespace {

void applyUniform(const UniformValue& value) {
    // Location -1 means the program has no such uniform, so nothing is set.
    if (value.location == -1) {
        return;
    }
    const float* v = value.values;
    switch (value.type) {
    case 0:
        glUniform1f(value.location, v[0]);
        break;
    case 1:
        glUniform2f(value.location, v[0], v[1]);
        break;
    case 2:
        glUniform3f(value.location, v[0], v[1], v[2]);
        break;
    case 3:
        glUniform4f(value.location, v[0], v[1], v[2], v[3]);
        break;
    case 4: {
        // The values are stored row-major but GL expects column-major, so element (row, column)
        // moves to index column*4+row.
        float columnMajor[16];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                columnMajor[column * 4 + row] = v[row * 4 + column];
            }
        }
        glUniformMatrix4fv(value.location, 1, GL_FALSE, columnMajor);
        break;
    }
    default:
        break;
    }
}

} // namespace

void Renderer::drawCameras(CameraList& cameras, std::int32_t screenId) {
    for (const CameraEntry& entry : cameras.entries()) {
        CameraComponent& camera = *entry.camera;
        if (!camera.isRunning() || camera.targetScreen() != screenId) {
            continue;
        }
        std::int32_t w = 0;
        std::int32_t h = 0;
        camera.getTargetSize(&w, &h);
        // Neither a screen nor a render target: nowhere to draw.
        if (w <= 0 || h <= 0) {
            continue;
        }
        // The previous target is saved so it can be restored after this camera, even when cameras
        // draw into different targets.
        RenderTarget* const previous = currentRenderTarget;
        RenderTarget* target = camera.renderTarget() != nullptr ? &camera.renderTarget()->renderTarget() : nullptr;
        if (target != nullptr) {
            target->bind();
            currentRenderTarget = target;
        }
        std::memcpy(projection, camera.projection(), sizeof projection);
        const float* viewport = camera.viewport();
        // The viewport values are fractions of the target size. For example, w 1280 with viewport
        // {0, 0, 0.5, 1} gives x 0 and width 640.
        const auto x = static_cast<std::int32_t>(static_cast<float>(w) * viewport[0]);
        const auto y = static_cast<std::int32_t>(static_cast<float>(h) * viewport[1]);
        const auto width = static_cast<std::int32_t>(static_cast<float>(w) * viewport[2]);
        const auto height = static_cast<std::int32_t>(static_cast<float>(h) * viewport[3]);
        setViewport(x, y, width, height);
        setScissor(x, y, width, height);
        if (camera.clearScreen()) {
            const dwen::Color& c = camera.clearColor();
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        zund::Affine2x3 inverse = zund::kIdentityAffine;
        if (camera.node() != nullptr) {
            // Without a node, the identity is used, so the view does not move.
            inverse = zund::invertAffine(camera.node()->worldMatrix());
        }
        const float* m = inverse.m;
        // The 2x3 affine is widened to a 4x4 matrix whose third row and column pass z through
        // unchanged.
        const float view[16] = {m[0], m[1], 0, m[2], m[3], m[4], 0, m[5], 0, 0, 1, 0, 0, 0, 0, 1};

        BatchSet& set = *entry.set;
        for (const DrawBatch& batch : set.batches) {
            if (batch.vertexCount == 0 ||
                (currentRenderTarget != nullptr && batch.texture == &currentRenderTarget->texture)) {
                continue;
            }
            BatchPipeline& pipeline = set.pipelines[batch.pipeline];
            Program* program = pipeline.program;
            VertexBuffer* buffer = batch.vertexBuffer != nullptr ? batch.vertexBuffer : &set.currentBuffer(batch.pipeline);
            if (program->modelViewLocation == -1) {
                // A program without a model-view uniform, or a failed bind below, ends this
                // camera's remaining batches, not just this one.
                break;
            }
            program->setUniformMatrix4(program->modelViewLocation, view);
            const BlendState* blend = batch.blendState;
            glEnable(GL_BLEND);
            glBlendFunc(blend->source, blend->destination);
            glBlendEquation(blend->equation);
            if (zund::IsFailure(Program::bind(*this, program))) {
                break;
            }
            glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
            pipeline.layout->apply();
            if (batch.texture != nullptr) {
                const GLint unit = program->getUniformLocation("uTexUnit0");
                if (unit != -1) {
                    glUniform1i(unit, 0);
                }
                glActiveTexture(GL_TEXTURE0);
                textureCoordinateScale[0] = batch.texture->uScale;
                textureCoordinateScale[1] = batch.texture->vScale;
                // A8 textures set the alpha-texture flag to 1; every other format sets it to 0.
                alphaTexture = batch.texture->format == kPixelFormatA8 ? 1.0f : 0.0f;
                program->setUniform2(program->textureCoordinateScaleLocation, textureCoordinateScale[0],
                                     textureCoordinateScale[1]);
                program->setUniform1(program->useAlphaTextureLocation, alphaTexture);
                glBindTexture(GL_TEXTURE_2D, batch.texture->name);
                if (batch.samplerState != nullptr) {
                    batch.samplerState->apply();
                }
            }
            useProgram(program->program);
            for (std::uint32_t i = 0; i < batch.uniformCount; ++i) {
                // Uniforms are applied after useProgram, so they reach the program this batch
                // draws with.
                applyUniform(set.uniforms[batch.firstUniform + i]);
            }
            glDrawArrays(pipeline.primitiveMode, static_cast<GLint>(batch.firstVertex),
                         static_cast<GLsizei>(batch.vertexCount));
        }

        if (target != nullptr) {
            // The earlier target is rebound if there was one, otherwise the framebuffer recorded
            // by initDefaultProgram.
            if (previous != nullptr) {
                previous->bind();
            } else {
                glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(defaultFramebuffer));
            }
            currentRenderTarget = previous;
        }
    }
}

} // namespace dwen::gfx
